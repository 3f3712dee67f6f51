#shader vertex
#version 330 core

// Tiles of a Tiled layer with an opacity or a tint colour (velmora.tiled):
// the sprite's colour multiplies the texture, alpha included.

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 a_Color;

uniform mat4 u_MVP;

out vec2 v_TexCoord;
out vec4 v_Color;

void main()
{
    gl_Position = u_MVP * vec4(position, 0.0, 1.0);
    v_TexCoord = texCoord;
    v_Color = a_Color;
}

#shader fragment
#version 330 core

layout(location = 0) out vec4 color;

in vec2 v_TexCoord;
in vec4 v_Color;

uniform sampler2D u_Texture;
uniform vec4 u_Color;

void main()
{
    color = texture(u_Texture, v_TexCoord) * v_Color * u_Color;
}
