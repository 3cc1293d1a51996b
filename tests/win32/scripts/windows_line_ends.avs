#@ log: log.txt
# Written on Windows: CR LF line ends.
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/progressive_358.y4m")
vantrice(param1="log.txt", param3=0)
