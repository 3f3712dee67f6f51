#shader vertex
#version 330 core

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 a_Color;

uniform mat4 u_MVP;

out vec2 v_UV;
flat out vec4 v_Color;

void main()
{
    gl_Position = u_MVP * vec4(position, 0.0, 1.0);
    v_UV = texCoord;
    v_Color = a_Color;
}

#shader fragment
#version 330 core

out vec4 color;

in vec2 v_UV;
flat in vec4 v_Color;

uniform sampler2D u_TextTexture;
uniform vec4 u_TextColor;

void main()
{
    // Glyph coverage lives in the atlas's red channel; the string's colour
    // comes with its vertices (the same on all six of a glyph).
    float alpha = texture(u_TextTexture, v_UV).r * v_Color.a * u_TextColor.a;
    color = vec4(v_Color.rgb * u_TextColor.rgb, alpha);
}
