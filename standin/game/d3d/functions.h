// The guest functions of the Direct3D run time that the host overrides, with their registers.
#pragma once

#include "standin/game/guest.h"

GAME_IMPORT(83818300);  // SetRenderState(device, register, value)
GAME_IMPORT(83812398);  // SetVertexShader(device, shader)
GAME_IMPORT(83812190);  // SetPixelShader(device, shader)
GAME_IMPORT(83806D50);  // SetStreamSource(device, stream, buffer, offset, stride)
GAME_IMPORT(83806E70);  // SetIndices(device, buffer)
GAME_IMPORT(83811EF0);  // SetVertexConstants(device, first, values, count)
GAME_IMPORT(83811FC8);  // SetPixelConstants(device, first, values, count)
GAME_IMPORT(83813580);  // BeginInlineConstants(device, bank, first, count) -> values
GAME_IMPORT(83818698);  // FlushConstants(device, 64-bit mask, first register)
GAME_IMPORT(83810C18);  // Draw(device, primitive, first, count)
GAME_IMPORT(83811030);  // DrawIndexed(device, primitive, base vertex, first, count)
GAME_IMPORT(83810218);  // BeginVertices(device, primitive, count, stride) -> vertices
GAME_IMPORT(83810208);  // EndVertices(device)
// BeginIndexedVertices(device, primitive, base vertex, vertex count, index count, format, stride)
GAME_IMPORT(838106D8);
GAME_IMPORT(8380BCD8);  // Clear(device, count, rects, flags, colour, -, stencil; f1 depth)
// Resolve(device, flags, rect, texture, point, level, slice, clear colour; f1 clear depth)
GAME_IMPORT(838045E0);
GAME_IMPORT(838146B8);  // Swap(device, front buffer)
GAME_IMPORT(83815FB0);  // IssueQuery(query, flags)
GAME_IMPORT(832BA500);  // GetQueryData(query, result) -> 1 when ready
GAME_IMPORT(838087C8);  // RunCommandBuffer(device, buffer)
GAME_IMPORT(83813218);  // CreateVertexShader(container) -> shader
GAME_IMPORT(83813030);  // CreatePixelShader(container) -> shader
GAME_IMPORT(8380CEF8);  // WaitForFence(device, fence)
