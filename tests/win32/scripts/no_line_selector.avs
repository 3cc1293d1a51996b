#@ log: log.txt empty
# Selector 11: the log is created and stays empty.
LoadPlugin("@PLUGIN@")
PulldownSource(frames=5, width=64, height=32)
vantrice(param1="log.txt", param3=11)
