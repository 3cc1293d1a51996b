#@ exit: 1
#@ message: vantrice: width must be a multiple of 2; use Crop
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/odd_359x242.y4m")
vantrice(param1="log.txt")
