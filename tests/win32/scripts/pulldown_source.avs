#@ log: log.txt
#@ args: -o out.y4m
#@ output: out.y4m
# The built-in 3:2 pulldown source, selector 7, output written as Y4M.
LoadPlugin("@PLUGIN@")
PulldownSource(frames=20)
vantrice(param1="log.txt", param3=7)
