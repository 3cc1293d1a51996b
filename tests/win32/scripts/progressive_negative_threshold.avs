#@ log: log.txt
# Progressive 358x242, a negative threshold.
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/progressive_358.y4m")
vantrice(param1="log.txt", param2=-5, param3=10)
