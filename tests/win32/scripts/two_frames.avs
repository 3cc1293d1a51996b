#@ log: log.txt
# Two frames: accepted, one line.
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/two_frames.y4m")
vantrice(param1="log.txt", param3=10)
