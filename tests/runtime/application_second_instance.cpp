// A second start of a program: hands its text to the running instance of NAME and reports on
// stdout whether it found one. Exit status 0 when handed over, 3 when it is the first instance,
// 4 when a running instance holds the name but took nothing.
//   application_second_instance NAME TEXT
#include <cstdio>
#include <string>

#include "platform/text_encoding.h"
#include "runtime/application.h"

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    os::Application app;
    bool found = app.show_running_instance_open_bracket(platform::utf8_to_wide(argv[2]),
                                                        platform::utf8_to_wide(argv[1]));
    if (app.running_instance_unreachable()) {
        std::printf("unreachable\n");
        return 4;
    }
    std::printf("%s\n", found ? "handed over" : "first instance");
    return found ? 0 : 3;
}
