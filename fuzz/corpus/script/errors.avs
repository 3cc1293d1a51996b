PulldownSource()
Probe(b=true, s="boom")
