#@ exit: 1
# Grey video is refused by the host itself, with the same words on both.
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/gray.y4m")
vantrice(param1="log.txt")
