#@ log: log.txt
# Progressive 720x480, column 9, threshold 2.
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/progressive_720.y4m")
vantrice(param1="log.txt", param2=2, param3=9)
