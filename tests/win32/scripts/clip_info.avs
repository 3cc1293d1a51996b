#@ args: --info
#@ stdout: text
# --info prints the final clip's properties and requests no frame.
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/telecined_720.y4m").vantrice(param1="log.txt")
