#!/bin/sh
# Writes the skin tests' bitmaps with ImageMagick, in several of the BMP variants real tools
# produce. Usage: make_pictures.sh OUTPUT_DIR
set -eu
out=$1
mkdir -p "$out"
cd "$out"
# play: 8 x 4, left half red, right half blue; 24-bit with the 40-byte header.
convert -size 4x4 xc:red -size 4x4 xc:blue +append -type truecolor BMP3:play.bmp
# Its scale-2 version, a different colour so a test sees which file was used (ImageMagick's
# default BMP with the V5 header).
convert -size 16x8 xc:lime -type truecolor play_x2.bmp
# Two-level mask: left half drawn, right half transparent (1 bit per pixel), and an opacity
# file that must lose against it.
convert -size 4x4 xc:white -size 4x4 xc:black +append -type bilevel BMP3:play_1.bmp
convert -size 8x4 xc:gray50 -type palette BMP3:play_8.bmp
# glow: opacity only, 256 x 2, an 8-bit palette file whose grey level equals x.
convert -size 256x2 xc:white -type truecolor BMP3:glow.bmp
{ echo "P2 256 2 255"; seq 0 255; seq 0 255; } > glow.pgm
convert glow.pgm +dither -colors 256 BMP3:glow_8.bmp
rm glow.pgm
# knob: 3 x 2 with a mask, 8-bit palette; only the base file, so scale 2 enlarges both.
convert -size 1x2 xc:yellow -size 2x2 xc:navy +append -type palette BMP3:knob.bmp
convert -size 1x2 xc:black -size 2x2 xc:white +append -type bilevel BMP3:knob_1.bmp
# bg: 16-bit 5-6-5 pixels.
convert -size 32x32 xc:blue -define bmp:subtype=RGB565 bg.bmp
