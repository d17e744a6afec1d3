// The quote window: header, item lines, component lines, pricing.
#include "../masterdata/Fixture.h"
