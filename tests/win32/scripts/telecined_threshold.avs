#@ log: log.txt
# A noise threshold, one score column, the clip named by a variable.
LoadPlugin("@PLUGIN@")
film = Y4MSource("../../clips/telecined.y4m")
film.vantrice(param1="log.txt", param2=3, param3=3)
