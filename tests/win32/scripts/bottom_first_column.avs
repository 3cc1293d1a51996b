#@ log: log.txt
# Interlaced, bottom field first; column 5 (Nb over Ct).
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/bff.y4m")
vantrice(param1="log.txt", param3=5)
