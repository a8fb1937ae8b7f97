#pragma once
// Plugs the picture viewers into the shell: the full-size viewer as the
// page factory's LargerImage screen, the picture-blog page as its
// PictureFlow screen and the middle-size panel as its middle-size viewer. The program and the tests call it after
// the shell's own registrations.

void registerPicturesUi();
