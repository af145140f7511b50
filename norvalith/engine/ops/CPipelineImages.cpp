#include "CPipelineImages.h"

CPipelineImages::~CPipelineImages() = default;
