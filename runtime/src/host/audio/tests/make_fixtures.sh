#!/bin/sh
# The sound files of the audio tests, made by the real tools into the build folder.
set -eu
out="$1"
mkdir -p "$out"
cd "$out"
# The rate goes on the input side too, so that 2500s counts frames at 22,050 Hz (10,000 bytes).
sox -V1 -r 22050 -n -r 22050 -c 2 -b 16 -e signed-integer st16.wav synth 2500s sine 440
sox -V1 -n -r 11025 -c 1 -b 8 -e unsigned-integer m8.wav synth 0.2 sine 300
sox -V1 -n -r 22050 -c 1 -e ms-adpcm adpcm.wav synth 0.2 sine 440
sox -V1 -n -r 44100 -c 2 -b 16 tone44.wav synth 1.0 sine 440
sox -V1 -n -r 22050 -c 1 -b 16 mono22.wav synth 1.0 sine 440
oggenc -Q -o tone.ogg tone44.wav
lame --quiet -b 128 tone44.wav tone.mp3
lame --quiet -m m -b 64 mono22.wav mono.mp3
