a = Value(-3)
t = Text("s")
PulldownSource(pixel_type="yv12")
last = last.Crop(0, 0, 0, 0)
last
