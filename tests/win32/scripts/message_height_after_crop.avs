#@ exit: 1
#@ message: vantrice: height must be a multiple of 2; use Crop
# Crop makes the height odd; the plugin's own refusal is what the user sees.
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/progressive_358.y4m")
Crop(0, 0, 358, 241)
vantrice(param1="log.txt")
