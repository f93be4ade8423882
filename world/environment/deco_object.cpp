#include "world/environment/deco_object.h"

#include "world/city/path_graph.h"

qzDecoObject::qzDecoObject() = default;
qzDecoObject::~qzDecoObject() = default;
