#@ exit: 1
#@ message: vantrice: height must be a multiple of 2; use Crop
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/odd_358x241.y4m")
vantrice(param1="log.txt")
