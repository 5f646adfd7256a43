// bare-window: the floor for the metronome's memory. Opens one SDL window the way the sdl
// backend does (software renderer, a streaming texture of the device screen, scaled to the
// window), presents one frame and waits to be ended by SIGTERM or SIGINT.
//
//   bare-window [WIDTH HEIGHT ZOOM]   (default 240 320 3)
#include <SDL.h>

#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const int w = argc > 3 ? std::atoi(argv[1]) : 240;
    const int h = argc > 3 ? std::atoi(argv[2]) : 320;
    const int zoom = argc > 3 ? std::atoi(argv[3]) : 3;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          w * zoom, h * zoom, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                        SDL_TEXTUREACCESS_STREAMING, w, h)
                                    : nullptr;
    if (!texture)
        return 1;
    std::vector<Uint32> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0x336699);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        }
    }
    SDL_Quit();
    return 0;
}
