// vx-p2p play: one camera stream of a remote agent over its data channel, decoded
// by the player, from a shell.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Runs "play" with its arguments (without the command word): the connect options,
// then --device UUID [--stream main|sub|URI] [-n FRAMES] [-s SECONDS] [-o PICTURE.png].
// The code comes as one line of in (--code-stdin). Prints the stream, its CONFIG,
// the first picture, the frames, the picture's size and the release. Exit status:
// 0 pictures were decoded, 1 nothing played ("error: <reason>"), 2 bad options.
int p2pPlayCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
