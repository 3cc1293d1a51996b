#@ log: log.txt
#@ stdin: ../../clips/tff_358.y4m
#@ args: -o -
#@ output: -
# Y4M read from standard input and written to standard output: both must
# stay binary (no CR LF translation, no end-of-file byte).
LoadPlugin("@PLUGIN@")
Y4MSource("-")
vantrice(param1="log.txt", param3=10)
