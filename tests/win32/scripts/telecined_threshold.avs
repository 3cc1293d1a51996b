#@ log: log.txt
# Telecined 358x242 (a row of 716 bytes), a noise threshold, one column, the
# clip named by a variable.
LoadPlugin("@PLUGIN@")
film = Y4MSource("../../clips/telecined_358.y4m")
film.vantrice(param1="log.txt", param2=3, param3=3)
