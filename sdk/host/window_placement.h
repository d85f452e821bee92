#pragma once
// Where the console's picture goes in a window: it keeps the television's
// 4:3 shape whatever the frame buffer's size, as large as the window allows,
// centred, with black bars on the sides or above and below the rest.

// The picture's size at --scale 1: the window it opens with.
inline constexpr int kHostWindowBaseWidth = 640;
inline constexpr int kHostWindowBaseHeight = 480;

struct HostPictureRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const HostPictureRect&) const = default;
};

// The picture's place in an output of width × height pixels (an empty
// rectangle for an empty output).
HostPictureRect hostPicturePlacement(int width, int height);
