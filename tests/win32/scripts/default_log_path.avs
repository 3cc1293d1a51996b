#@ log: vantrice.txt
# No arguments: the log is vantrice.txt in the current folder.
LoadPlugin("@PLUGIN@")
PulldownSource(frames=6, width=352, height=240)
vantrice()
