// The goods selector and the contact picker.
#include "../masterdata/Fixture.h"
