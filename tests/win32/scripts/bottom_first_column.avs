#@ log: log.txt
# Interlaced, bottom field first, 358x242; column 5 (Nb over Ct).
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/bff_358.y4m")
vantrice(param1="log.txt", param3=5)
