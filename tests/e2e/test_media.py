"""The web's common media in the real web view, under the hardware-acceleration policy the
shell picks for the display (without compositing on this software GL): an H.264 + AAC MP4 and a
VP9 + Opus WebM play (playback time goes on, a decoded frame draws onto a canvas in the colour it
was made with) and their sound decodes; canPlayType answers "probably" for them and for AV1. The
scenario page is site/app/media.html; the clips beside it were made with gst-launch-1.0 (two
seconds, 64 x 48, one colour over a 440 Hz tone):

    gst-launch-1.0 mp4mux name=mux faststart=true ! filesink location=clip.mp4 \\
      videotestsrc num-buffers=20 pattern=solid-color foreground-color=0xff2080c0 \\
        ! video/x-raw,width=64,height=48,framerate=10/1 ! x264enc bitrate=64 \\
        ! video/x-h264,profile=constrained-baseline ! h264parse ! mux. \\
      audiotestsrc num-buffers=20 samplesperbuffer=2205 freq=440 volume=0.5 \\
        ! audio/x-raw,rate=22050,channels=1 ! avenc_aac bitrate=16000 ! aacparse ! mux.
    gst-launch-1.0 webmmux name=mux ! filesink location=clip.webm \\
      videotestsrc num-buffers=20 pattern=solid-color foreground-color=0xff2080c0 \\
        ! video/x-raw,width=64,height=48,framerate=10/1 \\
        ! vp9enc target-bitrate=64000 deadline=1 ! mux. \\
      audiotestsrc num-buffers=100 samplesperbuffer=960 freq=440 volume=0.5 \\
        ! audio/x-raw,rate=48000,channels=1 ! opusenc bitrate=8000 ! mux.

(x264enc is in gstreamer1.0-plugins-ugly, needed only to make the clips again.)

WebGL draws too: site/app/webgl.html fills a canvas with a shader's colour and reads a pixel
back."""

import pytest

from harness.site import kind

# The colour the clips were made with; lossy coding and the conversion to RGB move it a little.
COLOUR = (0x20, 0x80, 0xC0)
CLIPS = [
    # name, file
    ("h264_aac_mp4", "clip.mp4"),
    ("vp9_opus_webm", "clip.webm"),
]


def media_report(shell, site, desktop, clip=""):
    site.set_scenario(f"https://www.vellumcove.com/app/media.html?clip={clip}")
    program = shell()
    desktop.wait_window(program.pid)
    return site.wait_one(kind("media"), after=program.started, timeout=60)["body"]


@pytest.mark.parametrize("clip", [c[1] for c in CLIPS], ids=[c[0] for c in CLIPS])
def test_clip_plays_draws_its_frames_and_decodes_its_sound(shell, site, desktop, clip):
    report = media_report(shell, site, desktop, clip)
    assert report["error"] is None, report
    assert report["currentTime"] > 0.5
    assert report["size"] == [64, 48]
    red, green, blue, alpha = report["pixel"]
    assert alpha == 255, report
    assert all(abs(got - want) <= 24 for got, want in zip((red, green, blue), COLOUR)), report
    # The tone was made at half of full scale (a lossy coder may overshoot it); silence, all
    # a failed decoding could give, is 0.
    sound = report["sound"]
    assert "error" not in sound, sound
    assert sound["duration"] > 1.5
    assert sound["loudest"] > 0.25, sound


def test_can_play_type_answers_probably_for_the_common_codecs(shell, site, desktop):
    answers = media_report(shell, site, desktop)["canPlay"]
    assert answers == {name: "probably" for name in
                       ("h264_aac", "aac", "vp9_opus", "opus", "av1")}


def test_webgl_draws_and_reads_back(shell, site, desktop):
    site.set_scenario("https://www.vellumcove.com/app/webgl.html")
    program = shell()
    desktop.wait_window(program.pid)
    report = site.wait_one(kind("webgl"), after=program.started, timeout=60)["body"]
    assert report["error"] is None, report
    assert report["pixel"] == [51, 128, 191, 255], report
