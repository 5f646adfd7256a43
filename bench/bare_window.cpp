// bare-window: the floor for the metronome's memory. Opens one SDL window the way the sdl
// backend does (no renderer: the window's own surface, at the zoomed size), fills it, shows it
// and waits to be ended by SIGTERM or SIGINT.
//
//   bare-window [WIDTH HEIGHT ZOOM]   (default 240 320 3)
#include <SDL.h>

#include <cstdlib>

int main(int argc, char** argv) {
    const int w = argc > 3 ? std::atoi(argv[1]) : 240;
    const int h = argc > 3 ? std::atoi(argv[2]) : 320;
    const int zoom = argc > 3 ? std::atoi(argv[3]) : 3;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          w * zoom, h * zoom, 0);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface)
        return 1;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x33, 0x66, 0x99));
    SDL_UpdateWindowSurface(window);
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
            SDL_UpdateWindowSurface(window);
    }
    SDL_Quit();
    return 0;
}
