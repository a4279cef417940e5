#pragma once
// The browser engine writes nothing into the user's home: its profile lives in memory
// (browser/browsersession.h), and the shader caches that the toolkit and the OpenGL driver keep
// under the home's cache folder are switched off before the first OpenGL context of the
// process exists. Shaders are compiled again at each start instead, a few milliseconds.

namespace zentrap::account {

// Call before the first OpenGL context is made (the browser engine's share context).
void keepShaderCachesOffTheDisk();

} // namespace zentrap::account
