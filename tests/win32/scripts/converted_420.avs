#@ log: log.txt
# 4:2:0 made YUY2 by ConvertToYUY2, then cropped at an odd top line.
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/telecined_420.y4m")
ConvertToYUY2()
Crop(6, 3, -10, -5)
vantrice(param1="log.txt", param3=10)
