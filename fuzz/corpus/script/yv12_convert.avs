c = PulldownSource(4, 10, 6, "YV12")
c.Crop(2, 0, 4, 4).ConvertToYUY2()
