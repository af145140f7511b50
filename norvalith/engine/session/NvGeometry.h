// Points and rectangles in pane, client, image or screen coordinates.
#pragma once

struct CNvRect {
    int left = 0;
    int top = 0;
    int right = 0;     // exclusive
    int bottom = 0;    // exclusive
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool operator==(const CNvRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct CNvPoint {
    int x = 0;
    int y = 0;
    bool operator==(const CNvPoint& o) const { return x == o.x && y == o.y; }
};
