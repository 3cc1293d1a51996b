#@ log: log.txt
# Interlaced, top field first.
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/tff_720.y4m")
vantrice(param1="log.txt", param2=1, param3=10)
