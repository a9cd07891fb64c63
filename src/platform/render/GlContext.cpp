/*
 * Takes generations from a counter that Destroying leaves alone, so a context made later does not
 * reuse an earlier number.
 */
#include "platform/render/GlContext.h"

namespace bw {
namespace {
uint32_t g_generation = 0;
uint32_t g_counter = 0;
} // namespace

void GlContext::Created() { g_generation = ++g_counter; }
void GlContext::Destroying() { g_generation = 0; }
bool GlContext::Live() { return g_generation != 0; }
uint32_t GlContext::Generation() { return g_generation; }

} // namespace bw
