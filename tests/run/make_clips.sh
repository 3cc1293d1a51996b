#!/usr/bin/env bash
# Makes the clips the end-to-end tests run on, with ffmpeg, into the folder
# given: telecined, interlaced top-first and bottom-first, and progressive
# clips at 720x480 and 358x242 (a row of 716 bytes, no multiple of 16), plus
# the short and unsupported ones. (Odd sizes are cut from these by the tests:
# testsrc2 rounds odd sizes up to even.)
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

for size in 720x480 358x242; do
  w=${size%x*}
  ff -f lavfi -i "testsrc2=size=$size:rate=24000/1001" -vf "telecine=first_field=top:pattern=23,setfield=tff" \
     -frames:v 12 -pix_fmt yuv422p "telecined_$w.y4m"
  ff -f lavfi -i "testsrc2=size=$size:rate=60000/1001" -vf "interlace=scan=tff,setfield=tff" \
     -frames:v 12 -pix_fmt yuv422p "tff_$w.y4m"
  ff -f lavfi -i "testsrc2=size=$size:rate=60000/1001" -vf "tinterlace=mode=interleave_bottom,setfield=bff" \
     -frames:v 12 -pix_fmt yuv422p "bff_$w.y4m"
  ff -f lavfi -i "testsrc2=size=$size:rate=30000/1001" -frames:v 12 -pix_fmt yuv422p "progressive_$w.y4m"
done

ff -f lavfi -i "testsrc2=size=358x242:rate=24000/1001" -vf "telecine=first_field=top:pattern=23" \
   -frames:v 12 -pix_fmt yuv420p "telecined_420.y4m"
ff -f lavfi -i "testsrc2=size=358x242:rate=30000/1001" -frames:v 1 -pix_fmt yuv422p one_frame.y4m
ff -f lavfi -i "testsrc2=size=358x242:rate=30000/1001" -frames:v 2 -pix_fmt yuv422p two_frames.y4m
ff -f lavfi -i "testsrc2=size=64x48:rate=25" -frames:v 3 -pix_fmt yuv444p yuv444.y4m
ff -f lavfi -i "testsrc2=size=64x48:rate=25" -frames:v 3 -pix_fmt gray gray.y4m

# MPEG-2 (4:2:0) for VideoSource, and the same stream decoded to Y4M by ffmpeg.
ff -f lavfi -i "testsrc2=size=720x480:rate=24000/1001" -vf "telecine=first_field=top:pattern=23,setfield=tff" \
   -frames:v 20 -c:v mpeg2video -b:v 6M -flags +ilme+ildct -top 1 mpeg2.mpg
ff -i mpeg2.mpg -pix_fmt yuv420p mpeg2_decoded.y4m
# 4:4:4, which VideoSource turns into YUY2 only when asked.
ff -f lavfi -i "testsrc2=size=64x48:rate=25" -frames:v 3 -c:v ffv1 -pix_fmt yuv444p yuv444.mkv
# RGB, which VideoSource delivers as RGB32.
ff -f lavfi -i "testsrc2=size=64x48:rate=25" -frames:v 4 -c:v png -pix_fmt rgb24 rgb.mkv
# Two video tracks of different sizes and lengths, for VideoSource's track=N,
# and the second one decoded to Y4M by ffmpeg.
ff -f lavfi -i "testsrc2=size=64x48:rate=25:duration=0.12" -f lavfi -i "testsrc2=size=80x32:rate=25:duration=0.2" \
   -map 0:v -map 1:v -c:v ffv1 -pix_fmt yuv422p two_tracks.mkv
ff -i two_tracks.mkv -map 0:v:1 -pix_fmt yuv422p two_tracks_second.y4m
touch clips.done
