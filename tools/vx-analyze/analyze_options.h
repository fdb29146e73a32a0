// The command line of vx-analyze.
#pragma once

#include "analytics/counting_geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct AnalyzeOptions {
    enum class Detector { None, Model, Contrast, Detections };

    std::string input;          // a file, an rtsp:// address, or "-" with --detections
    std::string user;
    std::string password;
    bool udp = false;
    std::optional<VextoraAnalytics::Point> lineFirst;
    std::optional<VextoraAnalytics::Point> lineSecond;
    std::optional<VextoraAnalytics::CountingZone> zone;
    std::string lane = "Live channel";
    Detector detector = Detector::None;
    std::string model;          // model.json
    std::vector<uint32_t> classes;
    std::string detections;     // detections file
    std::optional<uint32_t> fps;
    std::optional<uint32_t> personClass;
    double seconds = 0;         // 0: the whole file; an rtsp:// stream needs it
    // An rtsp:// stream analysed on the decoding thread at the stream's times, every
    // frame the rate allows, instead of a tile's newest frame at the clock's.
    bool paced = false;
    bool printDetections = false;
    bool printTracks = false;
    bool printCrossings = true;
    std::string csv;
    // vx-analyze --probe MODEL.json [--size WxH]
    bool probe = false;
    std::optional<std::pair<int, int>> size;
};

// Reads argv; false with a one-line reason for bad options.
bool parseAnalyzeOptions(const std::vector<std::string>& args, AnalyzeOptions& options, std::string& error);

// "X,Y,X,Y" as four numbers in 0..1; false for anything else.
bool parseFourFractions(const std::string& text, double out[4]);

// An rtsp:// or rtsps:// address, played by the RTSP player.
bool isStreamInput(const std::string& input);
