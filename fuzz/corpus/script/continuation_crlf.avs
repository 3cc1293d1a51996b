# comment
PulldownSource(frames=3, \
  width=8)
\ .Probe(i=1, f=2.5, s="x", b=false)
