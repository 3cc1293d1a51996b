#@ log: log.txt
# 358x242: a row size of 716 bytes, no multiple of 16.
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/awkward.y4m")
vantrice(param1="log.txt", param2=-5, param3=10)
