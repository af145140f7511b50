// A session image as a Qt image for painting: the DIB's rows (bottom row
// first, 4-byte stride) copied top row first, 1 and 8 bits with the DIB's
// colour table, 24 bits as blue-green-red, 32 bits as RGB32 (the fourth
// byte ignored). A null image for an empty DIB or another depth.
#pragma once

#include <QImage>

class CDibImage;

QImage NvDibToImage(const CDibImage& dib);
