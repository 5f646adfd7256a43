#pragma once
// The controls a skin form creates by itself, named by kind in its creation list.
#include <memory>
#include <string>

namespace skinner {

class Container;
class Control;

// "Auto.Button", "Auto.Frame", "Auto.Picture", "Auto.Panel" and "Auto.Beat" (exact,
// case-sensitive) make the toolkit control of that kind, read from the container's form under
// control_name and already registered with the container; any other kind gives null (program
// code creates those).
std::unique_ptr<Control> create_control(const std::wstring& kind, Container* container,
                                        const std::wstring& control_name);

}  // namespace skinner
