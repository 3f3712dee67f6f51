#shader vertex
#version 330 core

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;

uniform mat4 u_MVP;

out vec2 v_UV;

void main()
{
    gl_Position = u_MVP * vec4(position, 0.0, 1.0);
    v_UV = texCoord;
}

#shader fragment
#version 330 core

out vec4 color;

in vec2 v_UV;

uniform sampler2D u_TextTexture;
uniform vec4 u_TextColor;

void main()
{
    // Glyph coverage lives in the atlas's red channel.
    float alpha = texture(u_TextTexture, v_UV).r * u_TextColor.a;
    color = vec4(u_TextColor.rgb, alpha);
}
