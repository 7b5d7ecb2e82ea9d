#version 450
layout(local_size_x = 8) in;
layout(set = 0, binding = 0) buffer Words { uint at[]; } words;
void main() { words.at[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x + 100; }
