#@ exit: 1
#@ message: vantrice: YUY2 data only (no RGB); use ConvertToYUY2
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/telecined_420.y4m")
vantrice(param1="log.txt")
