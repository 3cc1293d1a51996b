#@ log: log.txt
# Telecined 720x480: the ten scores of every frame.
LoadPlugin("@PLUGIN@")
Y4MSource("../../clips/telecined_720.y4m")
vantrice(param1="log.txt", param3=10)
