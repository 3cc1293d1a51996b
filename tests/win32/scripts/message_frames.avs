#@ exit: 1
#@ message: vantrice: more than 2 frames are required
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/one_frame.y4m")
vantrice(param1="log.txt")
