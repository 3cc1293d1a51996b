PulldownSource(frames=6, width=16, height=8)
Crop(2, 2, -2, -2)
